# What the browser build needs of its own before the layers: emscripten's
# quirks on Debian (3.1.6) and the header-only libraries it shares with the
# native build. Included by the top CMakeLists.txt when the toolchain is
# emscripten's (the web preset).

# Debian's emscripten finds its JavaScript tools (acorn) only through NODE_PATH.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# A phone downloads and compiles every byte before the title, so the wasm is
# optimised across files at link time, which drops and folds code. -O2 for
# the code of a frame; the rest is compiled for size (ms3d_web_compile_for_size).
add_compile_options($<$<CONFIG:Release>:-O2> $<$<CONFIG:Release>:-flto>)
add_link_options($<$<CONFIG:Release>:-O2> $<$<CONFIG:Release>:-flto>)

# -Oz for the code that runs once or seldom: the game's screens, status and
# sound, the scene files' reading, the save store, the start, automation.
# Everything -Oz was 54 KB smaller gzipped than everything -O2, but a
# cascade's frames took about a third longer and the start's work after the
# wasm's last byte about 100 ms longer on a slowed phone; this split keeps 38
# KB of the saving with neither cost measurable, since the world's frame
# (objects, transforms, routines, tweens, ray casts), the drawing and the
# board stay -O2 (-Os for those was 13 KB smaller and slower to start).
# Called by web/CMakeLists.txt once the layers' targets exist.
function(ms3d_web_compile_for_size)
  foreach(library game game_ui game_status game_audio game_shared framework)
    target_compile_options(${library} PRIVATE $<$<CONFIG:Release>:-Oz>)
  endforeach()
  set(engine ${PROJECT_SOURCE_DIR}/src/engine)
  file(GLOB save_sources CONFIGURE_DEPENDS ${engine}/save/*.cpp)
  set(sources ${save_sources})
  foreach(name SceneLoader FieldReader Registry EngineComponents Assets MappedFile Animator Audio TimedVoices
               PlayColumn Widgets TouchGestures Application Logger Random
               draw/Render gles/GlProgram gles/MeshBuilder gles/Fonts gles/StbTruetype
               web/LocalStorage web/WebAudioDevice web/ConsoleLog)
    if(NOT EXISTS ${engine}/${name}.cpp)
      message(FATAL_ERROR "ms3d_web_compile_for_size: src/engine/${name}.cpp is gone; update the list")
    endif()
    list(APPEND sources ${engine}/${name}.cpp)
  endforeach()
  set_source_files_properties(${sources} DIRECTORY ${PROJECT_SOURCE_DIR}/src
    PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-Oz>)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/web/WebMain.cpp
    PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-Oz>)
endfunction()
# The shim below uses the coroutine TS names that this clang (LLVM 14) still has.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# <coroutine> for emscripten's libc++, ahead of everything else.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/web/compat)

# Debian's header-only libraries, seen through a folder of links: putting
# /usr/include itself on the path would mix the host's C library in.
set(MS3D_THIRD_PARTY ${CMAKE_BINARY_DIR}/third_party)
file(MAKE_DIRECTORY ${MS3D_THIRD_PARTY})
foreach(folder glm nlohmann spdlog fmt tweeny stb)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run `make deps`")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${MS3D_THIRD_PARTY}/${folder} SYMBOLIC)
endforeach()
function(ms3d_header_only name)
  add_library(${name} INTERFACE IMPORTED)
  target_include_directories(${name} SYSTEM INTERFACE ${MS3D_THIRD_PARTY})
  target_compile_definitions(${name} INTERFACE ${ARGN})
endfunction()
ms3d_header_only(glm::glm)
ms3d_header_only(fmt::fmt FMT_HEADER_ONLY FMT_STATIC_THOUSANDS_SEPARATOR=0 FMT_USE_LONG_DOUBLE=0 FMT_USE_INT128=0)
ms3d_header_only(spdlog::spdlog FMT_HEADER_ONLY SPDLOG_NO_THREAD_ID)
ms3d_header_only(nlohmann_json::nlohmann_json)

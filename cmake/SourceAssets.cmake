# ms3d_use_source_assets(target...): the target reads the assets of the source
# tree (tools/sourceassets). For development binaries only, never the game.
function(ms3d_use_source_assets)
  foreach(target ${ARGN})
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/sourceassets/SourceAssets.cpp)
    target_compile_definitions(${target} PRIVATE MS3D_SOURCE_ASSETS="${PROJECT_SOURCE_DIR}/assets")
  endforeach()
endfunction()

# Who the game is, for the native and the browser builds alike. The game hands
# these to the engine at start-up (src/game/GameIdentity.cpp); the engine
# itself knows none of them.
set(MS3D_VERSION 1.0.0)
set(MS3D_NAME "Minesweeper 3D")
# The per-user data folder's name (SDL's preference path, ~/.local/share/<name>/<name>).
set(MS3D_PREFERENCE_FOLDER "Minesweeper3D")
# A build made for a store sets its page; without one (the default) the game
# shows no "Rate us" button and never asks for a review.
set(MS3D_STORE_URL "" CACHE STRING "Store page the review buttons open (empty: no review buttons)")
# Build folders configured before kept the old placeholder in their cache.
if(MS3D_STORE_URL MATCHES "^https://play\\.example\\.com/")
  set(MS3D_STORE_URL "" CACHE STRING "Store page the review buttons open (empty: no review buttons)" FORCE)
endif()

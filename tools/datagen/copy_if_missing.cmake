# Copies SRC to DST only when DST does not exist: the player's own file
# (settings, hiscores) survives every rebuild.
if(NOT EXISTS "${DST}")
  get_filename_component(_dir "${DST}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  file(COPY_FILE "${SRC}" "${DST}")
endif()

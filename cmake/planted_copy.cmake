# kelvorn_planted_copy(OUT SOURCE ANCHOR REPLACEMENT): writes a copy of the project's file SOURCE
# to OUT with ANCHOR replaced, to plant a fault that a check must find. Configuring fails when
# ANCHOR is no longer in SOURCE, so that a check can never pass on a copy that plants nothing.
function(kelvorn_planted_copy out source anchor replacement)
  file(READ ${source} text)
  string(FIND "${text}" "${anchor}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the place of the planted fault is gone from ${source}: ${anchor}")
  endif()
  string(REPLACE "${anchor}" "${replacement}" text "${text}")
  # Written through a scratch file, so that the copy changes only when its text does.
  file(WRITE ${out}.new "${text}")
  configure_file(${out}.new ${out} COPYONLY)
  file(REMOVE ${out}.new)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

# Renders one man page: the scdoc source with its "%include NAME" lines
# replaced by man/NAME.scd and @PROJECT_VERSION@ filled in, through scdoc,
# then gzip'd for installing.
#   cmake -DSCDOC=... -DSOURCE=x.1.scd -DOUTPUT=x.1 -DPROJECT_VERSION=1.0 -P render.cmake
get_filename_component(folder ${SOURCE} DIRECTORY)
file(STRINGS ${SOURCE} lines)
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^%include ([a-z-]+)$")
    file(READ ${folder}/${CMAKE_MATCH_1}.scd fragment)
    string(APPEND text "${fragment}")
  else()
    string(APPEND text "${line}\n")
  endif()
endforeach()
string(CONFIGURE "${text}" text @ONLY)
file(WRITE ${OUTPUT}.scd "${text}")
execute_process(COMMAND ${SCDOC} INPUT_FILE ${OUTPUT}.scd OUTPUT_VARIABLE page RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
# No hyphenation: names such as OSTREL_PREFIX must not break at a hyphen.
string(REGEX REPLACE "(\n[.]TH [^\n]*\n)" "\\1.nh\n" page "${page}")
file(WRITE ${OUTPUT} "${page}")
execute_process(COMMAND gzip -9 -n -c ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()

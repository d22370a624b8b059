# Writes OUTPUT, a C++ file whose FUNCTION (declared in HEADER) returns the
# bytes of INPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}
  "#include \"${HEADER}\"\n"
  "namespace { const char kBytes[] = {${bytes} 0}; }\n"
  "std::string_view ${FUNCTION}() { return {kBytes, ${size}}; }\n")

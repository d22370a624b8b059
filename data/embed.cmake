file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}
  "#include \"data/bundled_catalogue.h\"\n"
  "namespace { const char kBytes[] = {${bytes} 0}; }\n"
  "std::string_view BundledCatalogue() { return {kBytes, ${size}}; }\n")

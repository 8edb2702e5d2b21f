# Turns a string-table text file into a C++ source that registers it at start-up.
# The text is embedded unchanged (as a raw string literal) and parsed by
# platform/base/StringTable.cpp, so the file format is defined in one place.
file(READ ${IN} content)
string(FIND "${content}" ")qzstr\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string delimiter")
endif()
if(PRIVATE)
  # A table a library keeps for itself: only the text, under the symbol's name.
  file(WRITE ${OUT}.tmp
"// Generated from ${ORIGIN}; do not edit.\nextern const char ${SYMBOL}[];\nconst char ${SYMBOL}[] = R\"qzstr(${content})qzstr\";\n")
else()
  file(WRITE ${OUT}.tmp
"// Generated from ${ORIGIN}; do not edit.\n#include \"platform/base/StringTable.h\"\nnamespace {\nconst char kText[] = R\"qzstr(${content})qzstr\";\n}\nextern \"C\" const bool ${SYMBOL};\nconst bool ${SYMBOL} = plat::RegisterStringTable(\"${ORIGIN}\", kText);\n")
endif()
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)

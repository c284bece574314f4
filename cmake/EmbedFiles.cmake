# Writes a C++ source that holds the text of every file below ROOT, for the
# embedded-file table (EMBEDDED.h). Run as: cmake -DROOT=... -DOUTPUT=... -P EmbedFiles.cmake
file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/*)
list(SORT files)
set(body "// Generated from the files below Source/gl/shaders; do not edit.\n#include \"EMBEDDED.h\"\n\n#include <cstring>\n\nnamespace QUORL::EMBEDDED {\nnamespace {\nconst FILE table[] = {\n")
foreach(name ${files})
  file(READ ${ROOT}/${name} text)
  string(LENGTH "${text}" size)
  string(APPEND body "    {\"${name}\", R\"QUORLEMBED(${text})QUORLEMBED\", ${size}},\n")
endforeach()
string(APPEND body "};\n}  // namespace\n\nconst FILE* Files() { return table; }\nsize_t FileCount() { return sizeof(table) / sizeof(table[0]); }\n\nconst FILE* Find(const char* path) {\n  if (!path) return nullptr;\n  for (const FILE& entry : table)\n    if (std::strcmp(entry.path, path) == 0) return &entry;\n  return nullptr;\n}\n}  // namespace QUORL::EMBEDDED\n")
file(WRITE ${OUTPUT}.tmp "${body}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)

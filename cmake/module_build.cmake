# The build that the programs and their modules share, as the modules' check
# sees it: a hash of the compiler and its flags and of every header under SRC
# (what crosses between a program and its modules is declared there). Writes
# OUT_CPP (kModuleBuild) and OUT_TXT (the id alone, for the seal), each only
# when it changes, so an unchanged build compiles nothing again.
#   cmake -DSRC=... -DCOMPILER=... -DOUT_CPP=... -DOUT_TXT=... -P module_build.cmake
file(GLOB_RECURSE headers RELATIVE ${SRC} ${SRC}/*.h)
list(SORT headers)
set(all "${COMPILER}\n")
foreach(h IN LISTS headers)
  file(SHA256 ${SRC}/${h} digest)
  string(APPEND all "${h} ${digest}\n")
endforeach()
string(SHA256 id "${all}")
string(SUBSTRING "${id}" 0 32 id)

function(write_if_changed path text)
  set(old "")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${path} "${text}")
  endif()
endfunction()

write_if_changed(${OUT_CPP} "// Made by cmake/module_build.cmake: the build's id, see platform/module.h.
namespace sondrex {
extern const char kModuleBuild[] = \"${id}\";
}  // namespace sondrex
")
write_if_changed(${OUT_TXT} "${id}")

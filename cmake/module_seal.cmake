# Seals a module after it is linked: one line at its end with the build's id
# and the module's size before the line, which the programs check before they
# load it (platform/module_seal.cpp). Loaders ignore bytes past the last
# section, on ELF and PE alike.
#   cmake -DMODULE=... -DID_FILE=... -P module_seal.cmake
file(READ ${ID_FILE} id)
file(SIZE ${MODULE} size)
string(LENGTH "${size}" digits)
math(EXPR pad "20 - ${digits}")
string(REPEAT "0" ${pad} zeros)
file(APPEND ${MODULE} "\nSONDREX-MODULE-SEAL ${id} ${zeros}${size}\n")

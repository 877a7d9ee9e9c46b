# MinGW builds: the DLLs the programs load, copied beside them into bin/, so
# that the build's programs and tests run under Wine as they ship, finding
# nothing through the build machine's paths. MinGW-w64's C++ runtime always;
# Qt's DLLs and plugins and GDAL's and PROJ's DLLs and PROJ's data when the
# build uses them. bin/windows-runtime.txt lists what of it ships (the test
# programs' own DLLs are left out) for tools/windows.sh's dist folder.
set(_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(_ships "")

function(_sondrex_copy file subdir ships)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Windows runtime: ${file} is missing")
  endif()
  file(COPY "${file}" DESTINATION "${_bin}/${subdir}")
  if(ships)
    get_filename_component(name "${file}" NAME)
    if(subdir)
      set(name "${subdir}/${name}")
    endif()
    set(_ships ${_ships} ${name} PARENT_SCOPE)
  endif()
endfunction()

# An imported target's DLL of the release build.
function(_sondrex_dll out target)
  foreach(property IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO IMPORTED_LOCATION)
    get_target_property(location ${target} ${property})
    if(location)
      set(${out} "${location}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "Windows runtime: no DLL for ${target}")
endfunction()

# libgcc_s is libgcc_s_seh-1.dll on x86_64 and libgcc_s_dw2-1.dll on i686.
foreach(dll libstdc++-6.dll libwinpthread-1.dll libgcc_s_seh-1.dll libgcc_s_dw2-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
    _sondrex_copy("${path}" "" ON)
  endif()
endforeach()

# Included where Qt's Gui and GDAL are looked for; the window's modules too.
if(TARGET Qt6::Core)
  find_package(Qt6 QUIET COMPONENTS Widgets Network Test)
  foreach(module Core Gui Widgets Network)
    if(TARGET Qt6::${module})
      _sondrex_dll(dll Qt6::${module})
      _sondrex_copy("${dll}" "" ON)
    endif()
  endforeach()
  if(TARGET Qt6::QWindowsIntegrationPlugin)
    _sondrex_dll(dll Qt6::QWindowsIntegrationPlugin)
    _sondrex_copy("${dll}" platforms ON)
  endif()
  if(TARGET Qt6::QWindowsVistaStylePlugin)
    _sondrex_dll(dll Qt6::QWindowsVistaStylePlugin)
    _sondrex_copy("${dll}" styles ON)
  endif()
  if(TARGET Qt6::Test)
    _sondrex_dll(dll Qt6::Test)
    _sondrex_copy("${dll}" "" OFF)
  endif()
  # sondrex-cli draws its pictures there, and the window's tests run there.
  if(TARGET Qt6::QOffscreenIntegrationPlugin)
    _sondrex_dll(dll Qt6::QOffscreenIntegrationPlugin)
    _sondrex_copy("${dll}" platforms ON)
  endif()
  # Qt's folders relative to the program, not where Qt was built.
  file(WRITE "${_bin}/qt.conf" "[Paths]\nPrefix = .\nPlugins = .\n")
  list(APPEND _ships qt.conf)
endif()

if(TARGET GDAL::GDAL)
  # The target may name GDAL's import library: its DLL, PROJ's DLL and PROJ's
  # data are in the folders of the same install.
  _sondrex_dll(_gdal GDAL::GDAL)
  get_filename_component(_prefix "${_gdal}" DIRECTORY)
  get_filename_component(_prefix "${_prefix}" DIRECTORY)
  foreach(library gdal proj)
    file(GLOB _dll "${_prefix}/bin/lib${library}*.dll")
    if(NOT _dll)
      message(FATAL_ERROR "Windows runtime: no ${library} DLL in ${_prefix}/bin")
    endif()
    _sondrex_copy("${_dll}" "" ON)
  endforeach()
  file(GLOB _proj_data RELATIVE "${_prefix}/share/proj" "${_prefix}/share/proj/*")
  if(NOT "proj.db" IN_LIST _proj_data)
    message(FATAL_ERROR "Windows runtime: no proj.db in ${_prefix}/share/proj")
  endif()
  foreach(file ${_proj_data})
    _sondrex_copy("${_prefix}/share/proj/${file}" share/proj ON)
  endforeach()
endif()

list(JOIN _ships "\n" _list)
file(WRITE "${_bin}/windows-runtime.txt" "${_list}\n")

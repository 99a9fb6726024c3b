# varnel_add_stdcall_dll(TARGET SOURCES... OUTPUT_NAME NAME EXPORTS "Name bytes"...)
#
# A DLL whose exports are __stdcall functions with plain names, as Windows' own DLLs have them.
# The one export list gives, in order:
#   - the .def file: in the 32-bit build the symbols carry their argument size (Install@12),
#     which --kill-at strips from the exported names; the 64-bit build has no decoration;
#     each export gets its place in the list as its ordinal;
#   - the import library NAME_import (an interface target to link against): dlltool -k keeps
#     the decoration on the symbols that 32-bit callers reference while the imports name the
#     plain exports, which the linker's own import library cannot do;
#   - the check of the built file's export table (ctest case TARGET_exports, label static):
#     exactly these names with these ordinals, read from the file, so it runs in every build.
# Exporting anything else from the sources (dllexport) makes the check fail.

set(VARNEL_EXPORT_CHECK ${CMAKE_CURRENT_LIST_DIR}/check-exports.sh)

function(varnel_add_stdcall_dll target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "EXPORTS" ${ARGN})
  if(NOT ARG_OUTPUT_NAME OR NOT ARG_EXPORTS)
    message(FATAL_ERROR "varnel_add_stdcall_dll(${target}): OUTPUT_NAME and EXPORTS are needed")
  endif()

  set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  set(def_text "LIBRARY \"${ARG_OUTPUT_NAME}.dll\"\nEXPORTS\n")
  set(expected)
  set(ordinal 1)
  foreach(export IN LISTS ARG_EXPORTS)
    separate_arguments(parts UNIX_COMMAND "${export}")
    list(LENGTH parts count)
    if(NOT count EQUAL 2)
      message(FATAL_ERROR "varnel_add_stdcall_dll(${target}): export \"${export}\" is not \"Name bytes\"")
    endif()
    list(GET parts 0 name)
    list(GET parts 1 arg_bytes)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      string(APPEND def_text "    ${name}@${arg_bytes} @${ordinal}\n")
    else()
      string(APPEND def_text "    ${name} @${ordinal}\n")
    endif()
    list(APPEND expected "${ordinal} ${name}")
    math(EXPR ordinal "${ordinal} + 1")
  endforeach()
  # Written through a copy that changes the file only when its text changes: no relinking
  # after every configure run.
  file(WRITE ${def_file}.new "${def_text}")
  configure_file(${def_file}.new ${def_file} COPYONLY)

  add_library(${target} SHARED ${ARG_UNPARSED_ARGUMENTS} ${def_file})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME} PREFIX "")
  target_link_options(${target} PRIVATE -Wl,--kill-at)

  set(import_file ${CMAKE_CURRENT_BINARY_DIR}/lib${target}_import.a)
  set(keep_decoration)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(keep_decoration -k)
  endif()
  add_custom_command(OUTPUT ${import_file}
    COMMAND ${MINGW_TRIPLET}-dlltool ${keep_decoration} -d ${def_file} -D ${ARG_OUTPUT_NAME}.dll -l ${import_file}
    DEPENDS ${def_file}
    COMMENT "Import library of ${ARG_OUTPUT_NAME}.dll (${target})")
  add_custom_target(${target}_import_file DEPENDS ${import_file})
  add_library(${target}_import INTERFACE)
  target_link_libraries(${target}_import INTERFACE ${import_file})
  # A program linked against the library is run beside it.
  add_dependencies(${target}_import ${target}_import_file ${target})

  add_test(NAME ${target}_exports
    COMMAND bash ${VARNEL_EXPORT_CHECK} ${OBJDUMP} $<TARGET_FILE:${target}> ${expected})
  set_tests_properties(${target}_exports PROPERTIES LABELS static SKIP_RETURN_CODE 77)
endfunction()

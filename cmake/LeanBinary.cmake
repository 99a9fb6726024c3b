# varnel_lean_binary(TARGET): a shipped program or library, built for size. Its code and that of
# the static libraries it uses is compiled into one section per function and per variable
# (see the top-level CMakeLists.txt), so the linker drops what nothing calls (--gc-sections); the
# symbol table is stripped (-s), and the runtime's verbose terminate handler is replaced
# (platform/TerminateHandler.cpp). Packages embed these very files from bin/.
function(varnel_lean_binary target)
  target_link_libraries(${target} PRIVATE terminatehandler)
  target_link_options(${target} PRIVATE -Wl,--gc-sections -s)
endfunction()

# Warnings every target of ours builds with.
function(tt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

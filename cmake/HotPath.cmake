# tt_fast_string_moves(target): code that runs at every entry call. Optimising
# for size, the compiler clears and copies small records with "rep stos" and
# "rep movs", which cost 10 to 40 ns each on processors without fast short
# string instructions (measured on AMD's Zen 1, where they made a tenth of
# what the guard adds to a call); unrolled moves cost a few nanoseconds.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-mstringop-strategy=unrolled_loop TT_HAVE_STRINGOP_STRATEGY)

function(tt_fast_string_moves target)
  if(TT_HAVE_STRINGOP_STRATEGY)
    target_compile_options(${target} PRIVATE -mstringop-strategy=unrolled_loop)
  endif()
endfunction()

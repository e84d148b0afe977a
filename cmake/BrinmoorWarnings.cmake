# SPDX-License-Identifier: ISC
# Our own code builds clean with -Wall -Wextra; the framework's sources are not held to it.
function(brinmoor_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(BRINMOOR_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# SPDX-License-Identifier: ISC
# BRINMOOR_SANITIZE applies to every target of the build, so tests, the framework and the
# plug-in modules they load are instrumented alike.
if(BRINMOOR_SANITIZE)
  set(_san_flags "-fsanitize=${BRINMOOR_SANITIZE}" -fno-omit-frame-pointer -g)
  if(BRINMOOR_SANITIZE MATCHES "undefined")
    list(APPEND _san_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_san_flags})
  add_link_options("-fsanitize=${BRINMOOR_SANITIZE}")
endif()

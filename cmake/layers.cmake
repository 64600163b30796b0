# One static library per layer of the engine, each linked only to the layers below it:
#   lib <- core <- engine <- install, uninstall, ui <- app
# tests/layers checks that no source includes across this order.
function(brimstead_layer name folder)
  file(GLOB _sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER _sources EXCLUDE REGEX "/(main|restart_seam)\\.cpp$")
  add_library(${name} STATIC ${_sources})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

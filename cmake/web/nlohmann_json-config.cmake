# find_package(nlohmann_json) for WebAssembly builds: the host's headers.
include("${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake")
gclkgamma_host_headers(nlohmann_json::nlohmann_json nlohmann)
set(nlohmann_json_FOUND TRUE)

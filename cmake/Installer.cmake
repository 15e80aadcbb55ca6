# The Windows program's resources and its per-user installer.

include(cmake/AppFacts.cmake)
include(cmake/WindowsResources.cmake)

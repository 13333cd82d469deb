# Lists the headers a host gets: the umbrella header and every header of the
# source tree it includes, directly or not. Run with cmake -P:
#   COMPILER   the C++ compiler (its preprocessor follows the includes)
#   SOURCE_DIR the folder the library's includes are written from (src)
#   UMBRELLA   the umbrella header
#   OUTPUT     the list to write, one path relative to SOURCE_DIR a line
#   DEPFILE    the dependency file, so the list is made again when any
#              listed header changes
# Only SOURCE_DIR is on the include path: a public header that reached into
# the tests or any other folder of the repository fails here.
execute_process(
  COMMAND "${COMPILER}" -x c++ -std=c++20 -I "${SOURCE_DIR}" -MM -MT "${OUTPUT}" -MF "${DEPFILE}" "${UMBRELLA}"
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The public headers do not stand on their own:\n${errors}")
endif()

file(READ "${DEPFILE}" rule)
string(REPLACE "\\\n" " " rule "${rule}")
string(FIND "${rule}" ": " colon)
math(EXPR colon "${colon} + 2")
string(SUBSTRING "${rule}" ${colon} -1 rule)
string(STRIP "${rule}" rule)
string(REGEX REPLACE "[ \t\n]+" ";" headers "${rule}")

set(listed)
foreach(header IN LISTS headers)
  get_filename_component(header "${header}" ABSOLUTE)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${header}")
  if(relative MATCHES "^\\.\\./")
    message(FATAL_ERROR "A public header includes ${header}, outside ${SOURCE_DIR}")
  endif()
  list(APPEND listed "${relative}")
endforeach()
list(REMOVE_DUPLICATES listed)
list(SORT listed)
list(JOIN listed "\n" text)
file(WRITE "${OUTPUT}.new" "${text}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

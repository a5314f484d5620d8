# The include order of the interactive program's folders: every folder of app/ (and every
# file at its top) has a rank in the table of app/README.md, and a file never includes one
# of a higher rank (a smaller number) than its own. Same-rank folders may include each
# other. Includes that ran against the order before the check existed are listed in KNOWN;
# any other one fails the check, and a listed one that no longer occurs is reported so the
# list only shrinks.
#
# cmake -DAPP_DIR=<app folder> [-DKNOWN=<list file>] -P include_order.cmake
# Cost: one read of every .h and .cpp under APP_DIR (a fraction of a second for app/).
cmake_minimum_required(VERSION 3.20)

if(NOT APP_DIR OR NOT IS_DIRECTORY "${APP_DIR}")
  message(FATAL_ERROR "APP_DIR must name the app folder")
endif()
set(readme "${APP_DIR}/README.md")
if(NOT EXISTS "${readme}")
  message(FATAL_ERROR "${readme} is missing: it gives the folders and their order")
endif()

# Rows of the order table: | rank | `folder/` or `file` | what it holds | what it may include |
file(STRINGS "${readme}" rows REGEX "^\\|[ \t]*[0-9]+[ \t]*\\|[ \t]*`[A-Za-z0-9_.]+/?`")
set(units)
foreach(row IN LISTS rows)
  string(REGEX MATCH "^\\|[ \t]*([0-9]+)[ \t]*\\|[ \t]*`([A-Za-z0-9_.]+)/?`" _ "${row}")
  set(rank_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
  list(APPEND units ${CMAKE_MATCH_2})
endforeach()
if(NOT units)
  message(FATAL_ERROR "${readme} has no order table")
endif()

set(problems 0)
# Every folder and top-level file needs a place in the order.
file(GLOB entries RELATIVE "${APP_DIR}" "${APP_DIR}/*")
list(SORT entries)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${APP_DIR}/${entry}")
    set(shown "${entry}/")
  elseif(entry MATCHES "\\.(h|cpp)$")
    set(shown "${entry}")
  else()
    continue()
  endif()
  if(NOT DEFINED rank_${entry})
    message("app/${shown} has no rank in app/README.md")
    math(EXPR problems "${problems} + 1")
  endif()
endforeach()

set(known)
if(KNOWN AND EXISTS "${KNOWN}")
  file(STRINGS "${KNOWN}" known_lines REGEX "^app/")
  foreach(line IN LISTS known_lines)
    string(REGEX REPLACE "[ \t]+" " " line "${line}")
    list(APPEND known "${line}")
  endforeach()
endif()

# The unit of a path below app/: its first folder, or the file itself at the top.
function(unit_of path out)
  string(REGEX REPLACE "^app/" "" rest "${path}")
  string(REGEX MATCH "^[^/]+" first "${rest}")
  set(${out} "${first}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${APP_DIR}" "${APP_DIR}/*.h" "${APP_DIR}/*.cpp")
list(SORT sources)
set(seen)
set(new_count 0)
foreach(source IN LISTS sources)
  set(from "app/${source}")
  unit_of("${from}" from_unit)
  if(NOT DEFINED rank_${from_unit})
    continue()  # reported above
  endif()
  file(STRINGS "${APP_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "\"(app/[^\"]+)\"" _ "${line}")
    set(to "${CMAKE_MATCH_1}")
    unit_of("${to}" to_unit)
    if(NOT DEFINED rank_${to_unit} OR NOT rank_${to_unit} LESS rank_${from_unit})
      continue()
    endif()
    set(key "${from} ${to}")
    if(key IN_LIST known)
      list(APPEND seen "${key}")
    else()
      message("${from} includes ${to}: ${to_unit} (rank ${rank_${to_unit}}) is above "
              "${from_unit} (rank ${rank_${from_unit}})")
      math(EXPR new_count "${new_count} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH seen seen_count)
foreach(key IN LISTS known)
  if(NOT key IN_LIST seen)
    message("no longer against the order, drop it from the list: ${key}")
  endif()
endforeach()

math(EXPR problems "${problems} + ${new_count}")
if(problems GREATER 0)
  message(FATAL_ERROR "${problems} problem(s) with the include order of app/ (see app/README.md)")
endif()
message("app/ include order: no new include against it; ${seen_count} listed ones remain")

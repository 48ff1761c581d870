# The fence between the floors, as a check over the sources:
#   cmake -DROOT=<project folder> -P check_includes.cmake
#
# The floors are the hps_layer calls of ROOT's folders (NAME, its sources,
# BELOW the layers it stands on): the table the build itself uses.  A quoted
# include in a floor's folder must name a file of that floor or of one below
# it, as "folder/File.h", or a file beside it with no folder; no quoted
# include anywhere in the project may hold "..".  A quoted include is looked
# up beside the including file first, so without this check an include that
# climbs ("../parser/Parser.h") or goes round ("base/../builder/X.h") would
# compile although the include roots of the build refuse it.  Prints each
# refused include and fails when there is any.
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "check_includes: ROOT is not set")
endif()

# --- The floors: folder -> the folders below it -----------------------------
file(GLOB lists RELATIVE ${ROOT} ${ROOT}/*/CMakeLists.txt)
set(folders "")
foreach(list IN LISTS lists)
  get_filename_component(folder ${list} DIRECTORY)
  file(READ ${ROOT}/${list} text)
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  if(NOT text MATCHES "hps_layer\\(([^)]*)\\)")
    continue()
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" ";" words "${CMAKE_MATCH_1}")
  list(FILTER words EXCLUDE REGEX "^$")
  list(GET words 0 name)
  set(folder_of_${name} ${folder})
  list(FIND words BELOW at)
  set(below_${folder} "")
  if(at GREATER -1)
    math(EXPR first "${at} + 1")
    list(LENGTH words count)
    if(first LESS count)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${first} ${last})
        list(GET words ${i} lower)
        list(APPEND below_${folder} ${lower})
      endforeach()
    endif()
  endif()
  list(APPEND folders ${folder})
endforeach()

# Each floor with every floor beneath it, named by folder.
foreach(folder IN LISTS folders)
  set(seen ${folder})
  set(pending ${below_${folder}})
  while(pending)
    list(POP_FRONT pending name)
    set(lower ${folder_of_${name}})
    if(NOT lower)
      message(SEND_ERROR "check_includes: ${folder} stands on ${name}, which is no floor")
      continue()
    endif()
    if(NOT lower IN_LIST seen)
      list(APPEND seen ${lower})
      foreach(n IN LISTS below_${lower})
        list(APPEND pending ${n})
      endforeach()
    endif()
  endwhile()
  set(allowed_${folder} ${seen})
endforeach()

# --- The includes --------------------------------------------------------------
set(faults 0)
function(refuse file line include why)
  message("${file}: #include \"${include}\": ${why}")
  math(EXPR n "${faults} + 1")
  set(faults ${n} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/*.h ${ROOT}/*.hpp ${ROOT}/*.cpp ${ROOT}/*.c ${ROOT}/*.l ${ROOT}/*.y ${ROOT}/*.in ${ROOT}/*.def)
foreach(source IN LISTS sources)
  # The build trees, and the fixtures of this check, are not the project's sources.
  if(source MATCHES "^(build|out)/" OR source MATCHES "(^|/)fence/fixture/")
    continue()
  endif()
  string(REGEX MATCH "^[^/]+" top ${source})
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "include[ \t]*\"([^\"]*)\"")
      continue()
    endif()
    set(include ${CMAKE_MATCH_1})
    if(include MATCHES "(^|/)\\.\\.(/|$)")
      refuse(${source} "${line}" ${include} "climbs with \"..\"")
      continue()
    endif()
    if(NOT top IN_LIST folders OR NOT include MATCHES "/")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" named ${include})
    if(NOT named IN_LIST allowed_${top})
      refuse(${source} "${line}" ${include} "${named}/ is no floor below ${top}/")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "include fence: ${faults} refused")
endif()
list(LENGTH folders floors)
message("include fence: every include of ${floors} floors stays on its own floor or below")

# Checks that every source file under src/, the Windows resource script too, includes only
# what its layer may use:
#   cmake -DSOURCE_DIR=<checkout> -P cmake/check_layers.cmake
# Any tree with a src/ of the same folders will do (tests/layers runs it on small ones).
# A project header must come from the file's own layer or one that its library links, directly
# or through another (the table below, the same as the target_link_libraries of
# src/*/CMakeLists.txt), whatever the form: "layer/name.h", <layer/name.h>, or a path relative
# to the including file ("../layer/name.h"), which counts for the folder it lands in. wx
# headers only in window/ and app/; the header-only libraries only where they are linked. The
# layers that are no host and no system layer, protocol/, engine/ and profile/, include nothing
# but the C++ standard library, the project and their libraries: any other angle include there
# is a system interface. Each breach is named with its file and line, and the check fails.

cmake_minimum_required(VERSION 3.25)

# layer: the layers it may include from (its own, and everything it links, transitively)
set(p8_allowed_protocol protocol)
set(p8_allowed_port port protocol platform)
set(p8_allowed_platform platform)
set(p8_allowed_engine engine protocol)
set(p8_allowed_profile profile protocol platform)
set(p8_allowed_window window stations profile engine port platform protocol resources)
set(p8_allowed_stations stations profile engine port platform protocol)
set(p8_allowed_cli cli stations profile engine port platform protocol)
set(p8_allowed_app app window stations profile engine port platform protocol)
set(p8_allowed_resources resources)
set(p8_layers protocol port platform engine profile stations window cli app)
set(p8_layer_folders ${p8_layers} resources)
set(p8_wx_layers window app)
# Debian's header-only JSON and argument libraries (p8_header_only), by their first folder, and
# the layers each may be used in: the JSON in profile/ (the file) and cli/ (its output), the
# argument parser in cli/ only.
set(p8_header_only_libraries nlohmann CLI)
set(p8_header_only_layers_nlohmann profile stations cli)
set(p8_header_only_layers_CLI cli)
# System interfaces: the serial port and the rest of the system are the port's and platform's
# (profile/ saves its files through platform/).
set(p8_system_free_layers protocol engine profile stations)
# What protocol/ and engine/ may include besides the project: the C++17 library, its <cxxx>
# wrappers, and the C headers C++17 itself names, which are portable C, not POSIX
# (<unistd.h>, <pthread.h>, <sys/...> are the system's). <csignal> and <signal.h> are left
# out although standard: signal handling is the process's, and platform/'s (the console).
set(p8_standard_headers
    algorithm any array atomic bitset chrono codecvt complex condition_variable deque
    exception execution filesystem forward_list fstream functional future initializer_list
    iomanip ios iosfwd iostream istream iterator limits list locale map memory memory_resource
    mutex new numeric optional ostream queue random ratio regex scoped_allocator set
    shared_mutex sstream stack stdexcept streambuf string string_view strstream system_error
    thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray
    variant vector
    cassert ccomplex cctype cerrno cfenv cfloat cinttypes ciso646 climits clocale cmath
    csetjmp cstdalign cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath ctime
    cuchar cwchar cwctype
    assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h
    math.h setjmp.h stdalign.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h
    tgmath.h time.h uchar.h wchar.h wctype.h)
# Every file a compiler or the resource compiler reads, headers and inline parts included;
# the pictures are C arrays that window/ includes.
set(p8_source_extensions .c .cc .cpp .cxx .c++ .cppm .ixx .h .hh .hpp .hxx .h++ .inl .ipp .tpp
    .tcc .rc .xpm)

set(p8_src ${SOURCE_DIR}/src)
if(NOT IS_DIRECTORY ${p8_src})
  message(FATAL_ERROR "${p8_src}: no such folder (give -DSOURCE_DIR=<checkout>)")
endif()

# The source files under a folder, by extension in any case.
function(p8_sources out folder)
  file(GLOB_RECURSE all LIST_DIRECTORIES false ${folder}/*)
  set(found "")
  foreach(path IN LISTS all)
    get_filename_component(ext ${path} LAST_EXT)
    string(TOLOWER "${ext}" ext)
    if(ext IN_LIST p8_source_extensions)
      list(APPEND found ${path})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(p8_breaches "")
file(GLOB p8_entries LIST_DIRECTORIES true RELATIVE ${p8_src} ${p8_src}/*)
foreach(folder IN LISTS p8_entries)
  if(NOT IS_DIRECTORY ${p8_src}/${folder})
    get_filename_component(ext ${folder} LAST_EXT)
    string(TOLOWER "${ext}" ext)
    if(ext IN_LIST p8_source_extensions)
      string(APPEND p8_breaches "src/${folder}: a source file in no layer's folder\n")
    endif()
    continue()
  endif()
  p8_sources(p8_files ${p8_src}/${folder})
  if(NOT folder IN_LIST p8_layer_folders)
    # Each file named, so that the one who added it sees which.
    string(APPEND p8_breaches "src/${folder}/: a folder that is no layer (add it to cmake/check_layers.cmake)\n")
    foreach(path IN LISTS p8_files)
      file(RELATIVE_PATH name ${SOURCE_DIR} ${path})
      string(APPEND p8_breaches "${name}: in src/${folder}/, a folder that is no layer\n")
    endforeach()
    continue()
  endif()
  foreach(path IN LISTS p8_files)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${path})
    get_filename_component(dir ${path} DIRECTORY)
    file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include(_next)?[ \t]*([<\"])([^>\"]+)[>\"]")
        # A macro or anything else the check cannot follow could hide any header.
        string(APPEND p8_breaches "${name}: ${line} (only <...> and \"...\" can be checked)\n")
        continue()
      endif()
      set(form "${CMAKE_MATCH_2}")
      # The Windows compilers take a backslash as a folder separator.
      string(REPLACE "\\" "/" header "${CMAKE_MATCH_3}")
      set(landed "")
      if(header MATCHES "^wx/")
        if(NOT folder IN_LIST p8_wx_layers)
          string(APPEND p8_breaches "${name}: ${line} (wx only in ${p8_wx_layers})\n")
        endif()
        continue()
      endif()
      # The compiler looks for a quoted header next to the including file first. A path that
      # starts with ./ or ../ counts where it points, found or not.
      if(form STREQUAL "\"")
        cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE beside)
        if(header MATCHES "^\\.\\.?/" OR EXISTS ${beside})
          file(RELATIVE_PATH landed ${p8_src} ${beside})
          if(landed MATCHES "^\\.\\./")
            string(APPEND p8_breaches "${name}: ${line} (reaches outside src/)\n")
            continue()
          endif()
        endif()
      endif()
      # Else it comes from the include path: src/ for the project's own, then the libraries
      # and the system.
      if(landed STREQUAL "")
        cmake_path(SET landed NORMALIZE "${header}")
        if(NOT landed MATCHES "^([^/]+)/" OR NOT CMAKE_MATCH_1 IN_LIST p8_layer_folders)
          set(landed "")
        endif()
      endif()
      if(NOT landed STREQUAL "")
        if(NOT landed MATCHES "^([^/]+)/")
          string(APPEND p8_breaches "${name}: ${line} (a header in src/ itself, no layer's)\n")
        elseif(NOT CMAKE_MATCH_1 IN_LIST p8_allowed_${folder})
          string(APPEND p8_breaches "${name}: ${line} (${folder}/ may use: ${p8_allowed_${folder}})\n")
        endif()
      elseif(header IN_LIST p8_standard_headers)
        # The standard library: every layer's.
      elseif(header MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST p8_header_only_libraries)
        set(library ${CMAKE_MATCH_1})
        if(NOT folder IN_LIST p8_header_only_layers_${library})
          string(APPEND p8_breaches "${name}: ${line} (${library} only in ${p8_header_only_layers_${library}})\n")
        endif()
      elseif(folder IN_LIST p8_system_free_layers)
        string(APPEND p8_breaches "${name}: ${line} (${folder}/ uses no system interface)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(p8_breaches)
  message(FATAL_ERROR "Includes across the layers:\n${p8_breaches}")
endif()
message(STATUS "every include under src/ keeps to its layer")

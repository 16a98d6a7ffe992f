# csta_asn1_module(<target> <module.asn1> [SEARCH <dir>...])
#
# Generates the C++ classes of one ASN.1 module at build time and adds them to <target>.
# The header and sources go to an include directory of <target> in the build tree, under the
# module's own path, so a module csta/asn1/foo.asn1 is included as "csta/asn1/foo.h" by
# <target> and whoever links it. Imported modules are looked up in the
# SEARCH directories (default: the module's own directory). A module that says
# "--# split N" is compiled as N source files.
# Cached, so that the function sees them from every directory that calls it.
set(CSTA_ASN1GEN_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")
set(CSTA_ASN1GEN_SCRIPTS
    ${CSTA_ASN1GEN_DIR}/generate.py
    ${CSTA_ASN1GEN_DIR}/asn1gen/__init__.py
    ${CSTA_ASN1GEN_DIR}/asn1gen/cli.py
    ${CSTA_ASN1GEN_DIR}/asn1gen/emit.py
    ${CSTA_ASN1GEN_DIR}/asn1gen/errors.py
    ${CSTA_ASN1GEN_DIR}/asn1gen/lexer.py
    ${CSTA_ASN1GEN_DIR}/asn1gen/model.py
    ${CSTA_ASN1GEN_DIR}/asn1gen/syntax.py
    CACHE INTERNAL "")

function(csta_asn1_module target module)
  cmake_parse_arguments(ARG "" "" "SEARCH" ${ARGN})
  get_filename_component(abs ${module} ABSOLUTE)
  get_filename_component(stem ${abs} NAME_WE)
  get_filename_component(dir ${abs} DIRECTORY)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  set(include_dir ${PROJECT_BINARY_DIR}/generated/${target})
  set(out ${include_dir}/${rel})
  target_include_directories(${target} PUBLIC ${include_dir})
  if(NOT ARG_SEARCH)
    set(ARG_SEARCH ${dir})
  endif()
  # The number of sources is part of the module; a change of it configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${abs})
  file(STRINGS ${abs} split_lines REGEX "^[ \t]*--#[ \t]*split[ \t]+[0-9]+")
  set(split 1)
  if(split_lines)
    list(GET split_lines 0 split_line)
    string(REGEX MATCH "[0-9]+" split "${split_line}")
  endif()
  set(sources)
  if(split EQUAL 1)
    list(APPEND sources ${out}/${stem}.cpp)
  else()
    foreach(i RANGE 1 ${split})
      list(APPEND sources ${out}/${stem}_${i}.cpp)
    endforeach()
  endif()
  set(search_args)
  foreach(d ${ARG_SEARCH})
    get_filename_component(d ${d} ABSOLUTE)
    list(APPEND search_args --search ${d})
  endforeach()
  add_custom_command(
    OUTPUT ${out}/${stem}.h ${sources}
    COMMAND ${Python3_EXECUTABLE} -B ${CSTA_ASN1GEN_DIR}/generate.py
            --source-root ${PROJECT_SOURCE_DIR} --out-dir ${out} ${search_args}
            --depfile ${out}/${stem}.d ${abs}
    DEPENDS ${abs} ${CSTA_ASN1GEN_SCRIPTS}
    DEPFILE ${out}/${stem}.d
    COMMENT "Generating C++ of ASN.1 module ${rel}/${stem}.asn1"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/${stem}.h ${sources})
endfunction()

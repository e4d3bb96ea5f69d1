# Shared settings of every target: warnings, Qt defines and the precompiled headers.

# Line tables only: enough for backtraces and sanitizer reports, a fraction of full -g to compile,
# link and ship (installed binaries are stripped anyway).
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")

add_library(zemora_options INTERFACE)
target_compile_options(zemora_options INTERFACE
    -Wall -Wextra -Wsuggest-override -Wno-missing-field-initializers)
target_compile_definitions(zemora_options INTERFACE
    QT_NO_FOREACH QT_USE_QSTRINGBUILDER)

# One precompiled header per kind, built once and reused by every target of that kind.
set(ZEMORA_PCH_CORE
    <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray> <QtCore/QVariant>
    <QtCore/QDateTime> <QtCore/QHash> <QtCore/QList> <QtCore/QObject> <QtCore/QDebug>
    <QtSql/QSqlDatabase> <QtSql/QSqlQuery> <QtSql/QSqlRecord> <QtSql/QSqlError>
    <memory> <string> <vector> <functional> <stdexcept> <optional>)
set(ZEMORA_PCH_WIDGETS ${ZEMORA_PCH_CORE}
    <QtGui/QPainter> <QtGui/QColor> <QtGui/QFont> <QtGui/QKeyEvent>
    <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
    <QtWidgets/QPushButton> <QtWidgets/QLayout> <QtWidgets/QApplication>)

add_library(zemora_pch_core STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_dummy.cpp)
target_link_libraries(zemora_pch_core PUBLIC zemora_options Qt6::Core Qt6::Sql)
target_precompile_headers(zemora_pch_core PRIVATE ${ZEMORA_PCH_CORE})

add_library(zemora_pch_widgets STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_dummy.cpp)
target_link_libraries(zemora_pch_widgets PUBLIC zemora_options Qt6::Core Qt6::Sql Qt6::Gui
    Qt6::Widgets Qt6::PrintSupport)
target_precompile_headers(zemora_pch_widgets PRIVATE ${ZEMORA_PCH_WIDGETS})

# Test binaries: the same headers plus GoogleTest (and Qt Test for widget tests), which every test
# unit includes and which cost as much to parse as the unit itself.
add_library(zemora_pch_test_core STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_dummy.cpp)
target_link_libraries(zemora_pch_test_core PUBLIC zemora_options Qt6::Core Qt6::Sql GTest::gtest)
target_precompile_headers(zemora_pch_test_core PRIVATE ${ZEMORA_PCH_CORE} <gtest/gtest.h>)

# Qt Test for widget tests, without the per-target defines of Qt6::Test (they would make the
# shared precompiled header unusable): its library and include folders only.
add_library(zemora_qttest INTERFACE)
target_link_libraries(zemora_qttest INTERFACE $<TARGET_FILE:Qt6::Test> Qt6::Widgets)
target_include_directories(zemora_qttest INTERFACE
    $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)

add_library(zemora_pch_test_widgets STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_dummy.cpp)
target_link_libraries(zemora_pch_test_widgets PUBLIC zemora_options Qt6::Core Qt6::Sql Qt6::Gui
    Qt6::Widgets Qt6::PrintSupport GTest::gtest zemora_qttest)
target_precompile_headers(zemora_pch_test_widgets PRIVATE ${ZEMORA_PCH_WIDGETS} <gtest/gtest.h>
    <QtTest/QTest> <QtTest/QSignalSpy>)

# zemora_target(<target> CORE|WIDGETS [MOC] [TEST]): options, precompiled header and moc of
# a target. The target gets the Qt modules of its kind so that it matches the precompiled header;
# TEST takes the header that also holds GoogleTest (and Qt Test for WIDGETS).
function(zemora_target target kind)
    cmake_parse_arguments(ARG "MOC;TEST" "" "" ${ARGN})
    target_link_libraries(${target} PRIVATE zemora_options Qt6::Core Qt6::Sql)
    set(pch zemora_pch_)
    if(ARG_TEST)
        string(APPEND pch test_)
        target_link_libraries(${target} PRIVATE GTest::gtest)
    endif()
    if(kind STREQUAL "CORE")
        target_precompile_headers(${target} REUSE_FROM ${pch}core)
    else()
        target_link_libraries(${target} PRIVATE Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
        if(ARG_TEST)
            target_link_libraries(${target} PRIVATE zemora_qttest)
        endif()
        target_precompile_headers(${target} REUSE_FROM ${pch}widgets)
    endif()
    if(ARG_MOC)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
endfunction()

# zemora_add_test(<name> CORE|WIDGETS [MOC] SOURCES ... LIBS ... [PARTS ...]): one GoogleTest
# binary of a folder, registered with CTest as one test, or with PARTS as one test per part
# (<name>_<part>, its tests <part>/* and <part>.*), or, when ZEMORA_TEST_SHARDS_<name> is set, as
# that many shards (<name>_<i>of<n>); CTest runs parts and shards in parallel.
function(zemora_add_test name kind)
    cmake_parse_arguments(ARG "MOC" "" "SOURCES;LIBS;PARTS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_MOC)
        zemora_target(${name} ${kind} MOC TEST)
    else()
        zemora_target(${name} ${kind} TEST)
    endif()
    if(kind STREQUAL "CORE")
        target_link_libraries(${name} PRIVATE zemora_test_main_core)
    else()
        target_link_libraries(${name} PRIVATE zemora_test_main_widgets zemora_qttest)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zemora_testsupport GTest::gtest)
    # Test units share most of their headers and instantiations: compiled a few at a time, they
    # build in a third of the time.
    # (A unit's fixtures in an anonymous namespace then live in an included file: gcc's
    # subobject-linkage warning says so for every TEST_F and means nothing here.)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    set(environment "QT_QPA_PLATFORM=offscreen;ZEMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    set(shares 1)
    if(ARG_PARTS)
        set(tests)
        foreach(part IN LISTS ARG_PARTS)
            add_test(NAME ${name}_${part} COMMAND ${name} --gtest_filter=${part}/*:${part}.*)
            list(APPEND tests ${name}_${part})
        endforeach()
        set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${environment}")
    elseif(DEFINED ZEMORA_TEST_SHARDS_${name})
        # GoogleTest's own sharding: each shard runs every n-th test of the binary, in a process
        # of its own, so a long binary runs on several cores and each shard has its own time-out.
        set(shares ${ZEMORA_TEST_SHARDS_${name}})
        set(tests)
        math(EXPR last "${shares} - 1")
        foreach(index RANGE ${last})
            math(EXPR shard "${index} + 1")
            set(test ${name}_${shard}of${shares})
            add_test(NAME ${test} COMMAND ${name})
            set_tests_properties(${test} PROPERTIES ENVIRONMENT
                "${environment};GTEST_TOTAL_SHARDS=${shares};GTEST_SHARD_INDEX=${index}")
            list(APPEND tests ${test})
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${name})
        set(tests ${name})
        set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${environment}")
    endif()
    set_tests_properties(${tests} PROPERTIES TIMEOUT 1200)
    if(DEFINED ZEMORA_TEST_COST_${name})
        math(EXPR cost "${ZEMORA_TEST_COST_${name}} / ${shares}")
        set_tests_properties(${tests} PROPERTIES COST ${cost})
    endif()
endfunction()

# zemora_add_areas(<area>...): the sub-folders of a library that exist; each adds its sources
# to the library with target_sources() and builds its own tests/ binary.
macro(zemora_add_areas)
    foreach(area ${ARGN})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/CMakeLists.txt)
            add_subdirectory(${area})
        endif()
    endforeach()
endmacro()

# zemora_forbid_links(<target> <library>...): fails the configuration when <target> links any of
# the libraries, directly or through the targets it links. Call it after every folder is added.
function(zemora_forbid_links target)
    set(forbidden ${ARGN})
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(libraries ${current} ${property})
            if(NOT libraries)
                continue()
            endif()
            foreach(library IN LISTS libraries)
                string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
                foreach(name IN LISTS forbidden)
                    string(REGEX REPLACE "([.+:])" "\\\\\\1" pattern "${name}")
                    if(library MATCHES "(^|[^A-Za-z0-9_])${pattern}($|[^A-Za-z0-9_])")
                        message(FATAL_ERROR "${target} must not link ${name} "
                                            "(${current} links ${library})")
                    endif()
                endforeach()
                if(TARGET "${library}")
                    list(APPEND queue "${library}")
                endif()
            endforeach()
        endforeach()
    endwhile()
endfunction()

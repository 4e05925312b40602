// The object that carries the test programs' precompiled headers
// (tests/CMakeLists.txt: orrin_testpch); it has no code of its own.

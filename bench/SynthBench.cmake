# The built-in synthesizer's figures: build with -DPENDULIX_BENCH=ON, run build/bench/synth_bench.
add_executable(synth_bench ${CMAKE_CURRENT_LIST_DIR}/SynthBench.cpp)
target_link_libraries(synth_bench PRIVATE pendulix_os pendulix_real pendulix_disk_recorder)

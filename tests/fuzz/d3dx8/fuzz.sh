# The D3DX stand-in's image decoder and the animated-texture reader (seeds
# from seeds.py); read by tests/fuzz/run.sh.
FUZZ_RUNS=(fuzz_image fuzz_animated)
FUZZ_MAX_LEN=65536

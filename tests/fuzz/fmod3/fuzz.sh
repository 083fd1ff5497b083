# The FSOUND stand-in's PCM core (the WAV decoder and the mixer) of the
# sound module; read by tests/fuzz/run.sh. Seeds from seeds.py; an input
# that runs 10 s counts as a hang.
FUZZ_RUNS=(fuzz_wav)
FUZZ_MAX_LEN=65536
FUZZ_FLAGS=(-timeout=10)

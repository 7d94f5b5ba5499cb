# make run   installs what is missing, builds in Release and starts zongpu
# make test  installs what is missing, builds with sanitizers and runs every test
# make bench builds and runs the benchmarks
# make fuzz  builds the sheet and photo readers' libFuzzer targets with clang and runs each
#            for FUZZ_SECONDS (not part of make test)
JOBS ?= $(shell nproc)
REL := build/release
TST := build/test
BEN := build/bench
FUZ := build/fuzz
FUZZ_SECONDS ?= 60
# The photo readers hold a few bytes for each byte of a picture: an input
# that makes them hold more fails the fuzz run.
FUZZ_JPEG_RSS_MB ?= 1024
FUZZ_JPEG_MALLOC_MB ?= 64

.PHONY: deps run build test bench fuzz clean format

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(REL) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZONGPU_TESTS=OFF
	cmake --build $(REL) -j $(JOBS)

run: build
	$(REL)/bin/zongpu

test: deps
	cmake -S . -B $(TST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZONGPU_SANITIZE=ON
	cmake --build $(TST) -j $(JOBS)
	cd $(TST) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BEN) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZONGPU_TESTS=OFF -DZONGPU_BENCH=ON
	cmake --build $(BEN) -j $(JOBS)
	@export XDG_RUNTIME_DIR=$$(mktemp -d); trap 'rm -rf "$$XDG_RUNTIME_DIR"' EXIT; failed=""; for b in $(BEN)/bench/*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then \
	    echo "== $$b"; "$$b"; rc=$$?; \
	    if [ $$rc -ne 0 ]; then echo "== $$b FAILED (exit $$rc)"; failed="$$failed $$(basename $$b)"; fi; \
	  fi; \
	done; \
	if [ -n "$$failed" ]; then echo "== benchmarks failed:$$failed"; exit 1; fi; \
	echo "== every benchmark ran to its end"

fuzz:
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang (apt-get install clang)"; exit 1; }
	CC=clang CXX=clang++ cmake -S . -B $(FUZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZONGPU_TESTS=OFF -DZONGPU_FUZZ=ON
	cmake --build $(FUZ) -j $(JOBS)
	@for t in xlsx:xlsx ods:ods xls:xls jpeg_dc:jpeg; do \
	  k=$${t%%:*}; c=$${t#*:}; limits="-rss_limit_mb=4096"; \
	  if [ $$k = jpeg_dc ]; then limits="-rss_limit_mb=$(FUZZ_JPEG_RSS_MB) -malloc_limit_mb=$(FUZZ_JPEG_MALLOC_MB)"; fi; \
	  mkdir -p $(FUZ)/corpus/$$c && cp -n fuzz/corpus/$$c/* $(FUZ)/corpus/$$c/ && \
	  echo "== fuzz_$$k ($(FUZZ_SECONDS) s, $$limits)" && \
	  $(FUZ)/bin/fuzz_$$k -max_total_time=$(FUZZ_SECONDS) -timeout=60 $$limits \
	    -artifact_prefix=$(FUZ)/ $(FUZ)/corpus/$$c || exit 1; \
	done

clean:
	rm -rf build

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# make run   installs what is missing, builds in Release and starts zongpu
# make test  installs what is missing, builds with sanitizers and runs every test
# make bench builds and runs the benchmarks
JOBS ?= $(shell nproc)
REL := build/release
TST := build/test
BEN := build/bench

.PHONY: deps run build test bench clean format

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
	@for b in $(BEN)/bench/*; do if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; done

clean:
	rm -rf build

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

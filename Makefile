# Every target installs what it needs first, so each works on a fresh Debian machine.
.PHONY: deps build build-asan demo test bench fuzz install format clean

PREFIX ?= /usr/local

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan

demo: build
	bash scripts/demo.sh build/default

test: build build-asan
	ctest --preset default --parallel 2
	ctest --preset asan --parallel 2

bench: build
	bash scripts/bench.sh build/default

# make install PREFIX=DIR: library, headers, tool, CMake package and pkg-config file.
install: build
	cmake --install build/default --prefix "$(PREFIX)"

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build

# Every target installs what it needs first, so each works on a fresh Debian machine.
.PHONY: deps build build-asan build-tsan demo test bench fuzz install package format clean

PREFIX ?= /usr/local

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan

# ThreadSanitizer over the library and the thread tests only, so it stays a small build.
build-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan

# Only what the tour needs (library, tool, demo data generator), so its first answer comes soon.
demo:
	bash scripts/install-deps.sh demo
	cmake --preset demo
	cmake --build --preset demo
	bash scripts/demo.sh build/demo

test: build build-asan build-tsan
	ctest --preset default --parallel 2
	ctest --preset asan --parallel 2
	ctest --preset tsan --parallel 2

bench: build
	bash scripts/bench.sh build/default

# make install PREFIX=DIR: library, headers, tool, CMake package and pkg-config file.
install: build
	cmake --install build/default --prefix "$(PREFIX)"

# make package: build/default/package/atsreport_<version>_<arch>.deb and, when the Python module
# is built, python3-atsreport_<version>_<arch>.deb, checked with lintian and unpacked into a clean
# folder, where the tool, the CMake package, pkg-config and `import atsreport` must work.
package: build
	bash scripts/install-deps.sh package
	rm -f build/default/package/*.deb
	cd build/default && cpack
	lintian --fail-on error build/default/package/*.deb
	bash scripts/check-package.sh build/default/package/atsreport_*.deb build/default \
	  $$(ls build/default/package/python3-atsreport_*.deb 2>/dev/null)

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build

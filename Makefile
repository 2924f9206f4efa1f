# make        build the service into build/ (the program is build/tessaro)
# make run    install what is missing, build, prepare run/ on the sandbox database and serve
# make run-tds  the same through FreeTDS's ODBC driver and the TDS 5.0 stand-in, from run-tds/
# make deb    build the Debian package into build-deb/ (tessaro_<version>-1_<arch>.deb, Debian's
#             compiler and linker flags) and check it with lintian
# make test   install what is missing, check the formatting of what changed since main, build with sanitizers and -Werror into
#             build-test/, check that every file compiles without the precompiled header and run
#             clang-tidy on the files changed since main, run every test, then check
#             docs/openapi.json (current, linted) and every answer the tests received against it,
#             then build the Debian package (make deb) and install, run and purge it in a clean
#             Debian root (debootstrap, kept in build-test/clean-root)
# make tsan   build with ThreadSanitizer into build-tsan/ and run the unit and API suites there
#             (ctest labels unit and api); a race that any process reports, a test program or a
#             service it started, fails it (the reports: build-tsan/tsan/report.<pid>)
# make lint   the tooling gate over every file: formatting, no precompiled header, clang-tidy
# make format format every source file (clang-format-14, .clang-format)
# make windows  cross-build the Windows program build-windows/tessaro.exe (statically linked) and the
#             sandbox driver's DLL, with MinGW-w64 and the libraries scripts/build-windows-deps builds
#             from Debian's source packages into TESSARO_WINDOWS_DEPS (~/.cache/tessaro-windows-deps)
# make test-windows  make windows, then the API suites against tessaro.exe under Wine (the api_tests
#             of build-wine-host, a Linux build without sanitizers, start it through scripts/wine-program)
# Each installs only the Debian packages it needs (scripts/install-deps run|deb|test|bench|fuzz).
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

PREFIX ?= /usr/local

.PHONY: all build deps run run-tds test tsan lint format bench fuzz clean install deb windows test-windows

all: build

deps:
	@./scripts/install-deps run

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARO_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)

# make install PREFIX=/usr/local   the program, the sandbox driver, the systemd unit, the OpenAPI document
install: build
	@cmake --install build --prefix $(PREFIX)

# The program with Debian's hardening flags (dpkg-buildflags), packaged by CPack, checked by lintian.
DEB_ENV = export DEB_BUILD_MAINT_OPTIONS=hardening=+all && \
          export CFLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" && \
          export CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" && \
          export LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" &&
deb:
	@./scripts/install-deps deb
	@$(DEB_ENV) cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARO_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-deb -j $(JOBS)
	@rm -f build-deb/tessaro_*.deb
	@cd build-deb && cpack -G DEB >/dev/null
	@./scripts/check-deb build-deb/tessaro_*.deb

run: build
	@./scripts/run-sandbox

run-tds: build
	@./scripts/run-sandbox --tds

TEST_CMAKE = cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTESSARO_SANITIZE=ON -DTESSARO_WERROR=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(CMAKE_FLAGS) >/dev/null

test:
	@./scripts/install-deps test
	@./scripts/lint format --changed
	@$(TEST_CMAKE)
	@cmake --build build-test -j $(JOBS)
	@./scripts/lint no-pch build-test -j $(JOBS)
	@./scripts/lint tidy build-test --changed -j $(JOBS)
	@rm -rf build-test/answers
	@cd build-test && ctest --output-on-failure -j $(JOBS) --timeout 600
	@./scripts/check-openapi build-test
	@$(MAKE) --no-print-directory deb
	@./scripts/check-deb-install build-deb/tessaro_*.deb build-test/clean-root

# Every process started below reads TSAN_OPTIONS: the services the API tests start write their
# reports beside those of the test programs. Races inside third-party libraries are suppressed in
# tests/tsan.supp, each with its reason.
TSAN_OPTIONS_RUN = suppressions=$(CURDIR)/tests/tsan.supp log_path=$(CURDIR)/build-tsan/tsan/report second_deadlock_stack=1

tsan:
	@./scripts/install-deps tsan
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARO_TSAN=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@rm -rf build-tsan/tsan build-tsan/answers && mkdir -p build-tsan/tsan
	@cd build-tsan && status=0 && \
	  TSAN_OPTIONS="$(TSAN_OPTIONS_RUN)" ctest --output-on-failure -j $(JOBS) --timeout 900 -L '^(unit|api)$$' || status=$$?; \
	  if [ -n "$$(ls tsan)" ]; then \
	    cat tsan/*; echo "ThreadSanitizer: $$(ls tsan | wc -l) processes reported races (build-tsan/tsan)" >&2; status=1; \
	  fi; exit $$status

lint:
	@./scripts/install-deps test
	@./scripts/lint format
	@$(TEST_CMAKE)
	@./scripts/lint no-pch build-test -j $(JOBS)
	@./scripts/lint tidy build-test -j $(JOBS)

format:
	@git ls-files -co --exclude-standard -- '*.cpp' '*.hpp' '*.h' | xargs -r clang-format-14 -i

bench:
	@./scripts/install-deps bench
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSARO_TESTS=OFF -DTESSARO_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-bench -j $(JOBS)

# make fuzz   build the fuzz targets with clang into build-fuzz/ and run the JSON reader's for
#             FUZZ_SECONDS (corpus kept in build-fuzz/corpus)
FUZZ_SECONDS ?= 300
fuzz:
	@./scripts/install-deps fuzz
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARO_TESTS=OFF -DTESSARO_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target json_fuzz
	@mkdir -p build-fuzz/corpus
	@./build-fuzz/fuzz/json_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	  -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus

TESSARO_WINDOWS_DEPS ?= $(HOME)/.cache/tessaro-windows-deps
export TESSARO_WINDOWS_DEPS
windows:
	@./scripts/install-deps windows docs
	@./scripts/build-windows-deps -j $(JOBS)
	@cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DTESSARO_TESTS=OFF -DTESSARO_PCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-windows -j $(JOBS)
	@./scripts/check-windows-program build-windows/tessaro.exe

# The API suites' Linux side without sanitizers (the sandbox driver is loaded into the Wine
# process): build-wine-host/.
test-windows: windows
	@./scripts/install-deps test
	@cmake -S . -B build-wine-host -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-wine-host -j $(JOBS) --target api_tests tessaro_sandbox_odbc tessaro_tds_sandbox
	@./scripts/test-windows build-wine-host build-windows -j $(JOBS)

clean:
	rm -rf build build-test build-tsan build-bench build-fuzz build-deb build-windows build-wine-host

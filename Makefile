# The commands a new user runs: `make demo` and `make test`.
MAKEFLAGS += --no-print-directory
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifeq ($(WERROR),1)
CMAKE_FLAGS += -DCMAKE_CXX_FLAGS=-Werror
endif

DEMO_DESIGNS = examples/star.pcs examples/heart.pcs examples/frame.pcs examples/flower.pcs examples/moon.pcs

.PHONY: all build demo test clean

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/hoopjoin -s 5 -o $(BUILD)/demo.pcs $(DEMO_DESIGNS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# Shortcuts for machines that have make: the same as ./run.sh and ./test.sh.
.PHONY: run test

run:
	./run.sh

test:
	./test.sh

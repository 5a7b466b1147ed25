#!/usr/bin/python3
"""The delay model in SimPy 2: n processes, each holding for a delay drawn from Uniform(0, 2n)
again and again, run to the given duration. Prints the events executed and ns per event,
by the wall clock and by the thread's CPU time.

Every resumption of a process counts as an event, its activation at time 0 included: the n
activations run inside the timed loop, and counting them keeps SimPy's cost per event on the low side.

    simpy_delay.py <n> <duration>
"""
import random
import sys
import time

from SimPy.Simulation import Process, activate, hold, initialize, simulate

events = 0


class Entity(Process):
    def cycle(self, span):
        global events
        while True:
            events += 1
            yield hold, self, random.uniform(0, span)


def main():
    n = int(sys.argv[1])
    duration = float(sys.argv[2])
    span = 2.0 * n
    random.seed(1)
    initialize()
    for _ in range(n):
        entity = Entity()
        activate(entity, entity.cycle(span))
    start = time.perf_counter_ns()
    cpu_start = time.thread_time_ns()
    simulate(until=duration)
    cpu = time.thread_time_ns() - cpu_start
    elapsed = time.perf_counter_ns() - start
    print(f"events {events}")
    print(f"ns/event {elapsed / events:.1f}")
    print(f"cpu-ns/event {cpu / events:.1f}")


if __name__ == "__main__":
    main()

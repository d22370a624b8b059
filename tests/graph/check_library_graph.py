#!/usr/bin/env python3
"""Fails when the build's library graph (cmake --graphviz) has a cycle, when
a library of the logic reaches the window library, or when the controller
and its beacon session (ostrel_app), the status publisher or ostrel-ctl reach
a floor above their own.

Usage: check_library_graph.py GRAPH.dot
"""
import re
import sys

# The logic below the pages: a program without windows links these.
WINDOWLESS = {"ostrel_kernel", "ostrel_storage", "ostrel_comm", "ostrel_serial", "ostrel_res_ids",
              "ostrel_receiver", "ostrel_sites", "ostrel_app", "ostrel_status", "ostrel_ctl"}
WINDOW = "ostrel_window"
# What each may not reach: the floors above it.
FRONT_ENDS = {"ostrel_pages", "ostrel_tui", "ostrel_gui", "ostrel_program", "ostrel_res", WINDOW}
ABOVE = {
    "ostrel_app": FRONT_ENDS | {"ostrel_status", "ostrel_ctl"},
    "ostrel_status": FRONT_ENDS | {"ostrel_ctl"},
    "ostrel_ctl": FRONT_ENDS,
}

NODE = re.compile(r'^\s*"(\w+)"\s*\[\s*label\s*=\s*"([^"]+)"')
EDGE = re.compile(r'^\s*"(\w+)"\s*->\s*"(\w+)"')


def read_graph(path):
    labels, edges = {}, {}
    with open(path, encoding="utf-8") as dot:
        for line in dot:
            if line.lstrip().startswith("legend") or "legendNode" in line:
                continue
            node = NODE.match(line)
            if node:
                labels[node.group(1)] = node.group(2)
                continue
            edge = EDGE.match(line)
            if edge:
                edges.setdefault(edge.group(1), set()).add(edge.group(2))
    graph = {label: set() for label in labels.values()}
    for source, targets in edges.items():
        graph[labels[source]].update(labels[target] for target in targets)
    return graph


def find_cycle(graph):
    """One cycle as a list of names, or None."""
    state = {}  # absent: not seen, 1: on the path, 2: done
    path = []

    def visit(name):
        state[name] = 1
        path.append(name)
        for target in sorted(graph.get(name, ())):
            if state.get(target) == 1:
                return path[path.index(target):] + [target]
            if target not in state:
                cycle = visit(target)
                if cycle:
                    return cycle
        path.pop()
        state[name] = 2
        return None

    for name in sorted(graph):
        if name not in state:
            cycle = visit(name)
            if cycle:
                return cycle
    return None


def reached(graph, start):
    seen, todo = set(), [start]
    while todo:
        for target in graph.get(todo.pop(), ()):
            if target not in seen:
                seen.add(target)
                todo.append(target)
    return seen


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    graph = read_graph(sys.argv[1])
    if not graph:
        print("no targets in " + sys.argv[1], file=sys.stderr)
        return 1
    failed = False
    cycle = find_cycle(graph)
    if cycle:
        print("library cycle: " + " -> ".join(cycle))
        failed = True
    for name in sorted(WINDOWLESS & graph.keys()):
        if WINDOW in reached(graph, name):
            print(name + " reaches " + WINDOW + ", but the logic must link without windows")
            failed = True
    for name, above in sorted(ABOVE.items()):
        if name in graph:
            for target in sorted(above & reached(graph, name)):
                print(name + " reaches " + target + ", a floor above its own")
                failed = True
    if not failed:
        print("%d targets, no cycle, the logic links without %s" % (len(graph), WINDOW))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

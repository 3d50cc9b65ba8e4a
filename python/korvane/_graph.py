"""Turning the graphs Python users hold into korvane's ties.

Every input ends as three columns handed to the C++ core: the senders'
labels, the receivers' labels and the ties' values. The core applies
korvane-prepare's rules to them (signs from values, self-ties left out,
repeated ordered pairs settled), so a network prepared here is the network
korvane-prepare makes of the same ties.
"""

import numbers

import numpy as np


def _is_integer_column(values):
    return values.dtype.kind in "iu"


def _labels(column):
    """A column of vertex ids as the core takes it: int64 when every id is
    an integer (so that the vertices are ordered by value, as
    korvane-prepare orders integer labels), else text."""
    array = np.asarray(column)
    if _is_integer_column(array):
        return array.astype(np.int64, copy=False)
    if array.dtype.kind == "f":
        if np.isnan(array).any():
            raise ValueError("a vertex id is NaN: every tie needs a sender and a receiver")
        if not np.all(array == np.floor(array)):
            raise ValueError("vertex ids are fractional numbers: give integers or labels")
        return array.astype(np.int64)
    out = []
    for value in array.tolist():
        if value is None or (isinstance(value, float) and value != value):
            raise ValueError("a vertex id is missing: every tie needs a sender and a receiver")
        out.append(str(value))
    return out


def _values(column):
    array = np.asarray(column, dtype=np.float64)
    if np.isnan(array).any():
        raise ValueError(
            "a tie's sign is NaN: give every tie a value, or leave the tie out")
    return array


def _from_frame(frame, source, target, sign):
    columns = list(frame.columns)

    def pick(name, default_names, what):
        if name is not None:
            if name not in frame.columns:
                raise ValueError(f"the {what} column {name!r} is not among {columns}")
            return name
        for candidate in default_names:
            if candidate in frame.columns:
                return candidate
        if len(columns) >= 3:
            return columns[{"sender": 0, "receiver": 1, "sign": 2}[what]]
        raise ValueError(f"no {what} column: name it ({what}=...) among {columns}")

    s = pick(source, ("source", "from", "sender", "src"), "sender")
    t = pick(target, ("target", "to", "receiver", "dst"), "receiver")
    v = pick(sign, ("sign", "value", "weight", "rating"), "sign")
    return _labels(frame[s].to_numpy()), _labels(frame[t].to_numpy()), _values(frame[v].to_numpy())


def _from_networkx(graph, sign):
    if not graph.is_directed():
        raise ValueError("the networkx graph is undirected: korvane fits directed ties "
                         "(give a DiGraph)")
    nodes = list(graph.nodes())
    integer = all(isinstance(n, numbers.Integral) and not isinstance(n, bool) for n in nodes)
    sources, targets, values = [], [], []
    for u, v, data in graph.edges(data=True):
        if sign not in data:
            raise ValueError(f"the tie {u!r} -> {v!r} has no {sign!r} attribute")
        sources.append(u)
        targets.append(v)
        values.append(data[sign])
    if integer:
        return (np.asarray(sources, dtype=np.int64), np.asarray(targets, dtype=np.int64),
                _values(values))
    return [str(x) for x in sources], [str(x) for x in targets], _values(values)


def _from_igraph(graph, sign):
    if not graph.is_directed():
        raise ValueError("the igraph graph is undirected: korvane fits directed ties")
    if sign not in graph.es.attributes():
        raise ValueError(f"the igraph graph has no edge attribute {sign!r}")
    ends = np.asarray(graph.get_edgelist(), dtype=np.int64).reshape(-1, 2)
    values = _values(graph.es[sign])
    if "name" in graph.vs.attributes():
        names = graph.vs["name"]
        return ([str(names[i]) for i in ends[:, 0]], [str(names[i]) for i in ends[:, 1]], values)
    return ends[:, 0].copy(), ends[:, 1].copy(), values


def ties_of(graph, source=None, target=None, sign=None):
    """(senders, receivers, values) of a graph: an (m, 3) array, a pandas
    DataFrame, a networkx DiGraph or an igraph Graph."""
    module = type(graph).__module__.split(".")[0]
    if module == "pandas":
        return _from_frame(graph, source, target, sign)
    if module == "networkx":
        return _from_networkx(graph, sign or "sign")
    if module == "igraph":
        return _from_igraph(graph, sign or "sign")
    array = np.asarray(graph)
    if array.ndim != 2 or array.shape[1] != 3:
        raise ValueError(
            f"expected an (m, 3) array of sender, receiver, sign; found shape {array.shape}")
    if array.dtype.kind not in "iuf":
        raise ValueError(f"expected a numeric (m, 3) array; found dtype {array.dtype}")
    return _labels(array[:, 0]), _labels(array[:, 1]), _values(array[:, 2])

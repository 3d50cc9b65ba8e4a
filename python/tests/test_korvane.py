"""The Python package against the programs, its inputs and its refusals."""

import os
import signal
import subprocess
import threading
import time

import numpy as np
import pytest

import korvane


def run_mode3(exe, network_file, directory, k, runs, seed):
    conf = directory / "net.conf"
    conf.write_text(f"Model_Type\t1\nData_File\t{network_file}\nData_Format\t0\nDelim\t1\n"
                    f"Run_Seed\t{seed}\n")
    out = directory / "out"
    out.mkdir()
    subprocess.run([str(exe), "3", str(conf), str(out), str(k), "1", str(runs)], check=True,
                   capture_output=True)
    return out


def test_fit_is_mode_three_bit_for_bit(korvane_exe, root, monastery, tmp_path):
    fit = korvane.fit(monastery, 3, n_starts=6, seed=7)
    out = run_mode3(korvane_exe, root / "examples" / "sampson-monastery.txt", tmp_path, 3, 6, 7)
    lines = "".join(f"{r['run']}\t{r['bound']:.10f}\n" for r in fit.runs)
    assert (out / "modelICL_3_30_30.txt").read_text() == lines
    model = (out / "bestModel_3_30_30.txt").read_text().splitlines()
    rows = model[model.index("tau:") + 1:][:fit.tau.shape[0]] if "tau:" in model else None
    assert rows is not None, model[:12]
    for v, line in enumerate(rows):
        assert line == "\t".join(f"{p:.10f}" for p in fit.tau[v]), f"vertex {v}"


def test_every_input_gives_the_same_network_and_fit(monastery):
    pd = pytest.importorskip("pandas")
    names = {i: f"monk{i:02d}" for i in range(18)}
    frame = pd.DataFrame({"from": [names[i] for i in monastery[:, 0]],
                          "to": [names[i] for i in monastery[:, 1]],
                          "sign": monastery[:, 2]})
    inputs = {"array": monastery, "frame": frame}
    nx = pytest.importorskip("networkx")
    g = nx.DiGraph()
    g.add_nodes_from(range(18))
    for a, b, s in monastery:
        g.add_edge(int(a), int(b), sign=int(s))
    inputs["networkx"] = g
    ig = pytest.importorskip("igraph")
    h = ig.Graph(n=18, edges=[(int(a), int(b)) for a, b, _ in monastery], directed=True)
    h.es["sign"] = [int(s) for s in monastery[:, 2]]
    inputs["igraph"] = h
    fits = {name: korvane.fit(graph, 2, n_starts=4) for name, graph in inputs.items()}
    bounds = {name: f.bound for name, f in fits.items()}
    assert len(set(bounds.values())) == 1, bounds
    # Labels are kept: monk ids in order of first appearance for the frame.
    members = fits["frame"].memberships()
    assert set(members["vertex"]) == set(names.values())
    by_label = dict(zip(members["vertex"], members["class"]))
    by_id = dict(zip(fits["array"].labels, fits["array"].classes))
    assert all(by_label[names[int(i)]] == by_id[str(i)] for i in range(18))


def test_ratings_become_signs_by_the_thresholds(root):
    pd = pytest.importorskip("pandas")
    ratings = pd.DataFrame({"source": ["a", "a", "b", "c", "c", "d"],
                            "target": ["b", "c", "c", "a", "d", "a"],
                            "rating": [10, 1, -5, 0, -1, 3]})
    net = korvane.network(ratings, positive_min=2, negative_max=-2)
    # 10 and 3 positive, -5 negative; 1, 0 and -1 in neither range.
    assert net.n_ties == 3
    assert any("3 without a sign" in note for note in net.notes), net.notes


@pytest.mark.parametrize("graph, says", [
    (np.array([[0, 1, np.nan]]), "NaN"),
    (np.array([[-1, 1, 1]]), "integers from 0"),
    (np.zeros((0, 3), dtype=np.int64), "no tie"),
    (np.array([[0, 0, 1]]), "no tie remains"),
    (np.array([[0, 1]]), "(m, 3)"),
])
def test_bad_input_is_a_value_error_with_the_message(graph, says):
    with pytest.raises(ValueError, match=r".*" + __import__("re").escape(says)):
        korvane.fit(graph, 2)


def test_too_many_classes_and_undirected_graphs_are_refused(monastery):
    with pytest.raises(ValueError, match="19"):
        korvane.fit(monastery, 19)
    nx = pytest.importorskip("networkx")
    with pytest.raises(ValueError, match="undirected"):
        korvane.fit(nx.Graph([(0, 1)]), 1)


def test_study_is_korvane_study(root, tmp_path, monastery):
    study_exe = root / "build" / "korvane-study"
    if not study_exe.exists():
        pytest.skip("no korvane-study program")
    st = korvane.study(monastery, range(1, 4), seed=3)
    conf = tmp_path / "net.conf"
    conf.write_text(f"Model_Type\t1\nData_File\t{root / 'examples' / 'sampson-monastery.txt'}\n"
                    "Data_Format\t0\nDelim\t1\n")
    subprocess.run([str(study_exe), "--k", "1-3", "--seed", "3", str(conf), str(tmp_path / "s")],
                   check=True, capture_output=True)
    table = (tmp_path / "s" / "study.tsv").read_text().splitlines()
    header = table[0].split("\t")
    rows = [dict(zip(header, line.split("\t"))) for line in table[1:]]
    assert [int(r["K"]) for r in rows] == [r["K"] for r in st.rows]
    for written, row in zip(rows, st.rows):
        assert written["best_bound"] == f"{row['best_bound']:.10f}"
        assert written["ICL"] == f"{row['ICL']:.10f}"
        assert (int(written["runs"]), int(written["runs_at_best"]), written["found_by"]) == (
            row["runs"], row["runs_at_best"], row["found_by"])
    assert st.chosen_k == next(int(r["K"]) for r in rows if r["chosen"] == "1")


def test_estimator_follows_the_conventions(monastery):
    model = korvane.SignedDegreeMixture(n_classes=2, n_init=4, random_state=1)
    labels = model.fit_predict(monastery)
    assert labels.shape == (18,)
    assert np.array_equal(labels, np.argmax(model.membership_, axis=1))
    assert model.bound_ == korvane.fit(monastery, 2, n_starts=4, seed=1).bound
    assert model.icl_ < model.bound_
    assert model.get_params()["n_classes"] == 2


def test_ctrl_c_stops_a_fit_between_iterations():
    rng = np.random.default_rng(5)
    n, m = 20000, 200000
    ties = np.column_stack([rng.integers(0, n, m), rng.integers(0, n, m),
                            rng.choice([-1, 1], m, p=[0.2, 0.8])])
    timer = threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT))
    started = time.monotonic()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        korvane.fit(ties, 8, n_starts=1000000)
    assert time.monotonic() - started < 30


def test_bootstrap_simulate_and_gof_are_mode_two_and_the_summary(korvane_exe, root, monastery,
                                                                  tmp_path):
    summary = korvane_exe.parent / "korvane-summary"
    if not summary.exists():
        pytest.skip("no korvane-summary program")
    fit = korvane.fit(monastery, 3, n_starts=6, seed=7)
    out = run_mode3(korvane_exe, root / "examples" / "sampson-monastery.txt", tmp_path, 3, 6, 7)
    fitted = tmp_path / "fitted.txt"
    fitted.write_bytes(subprocess.run([str(summary), "fitted", str(out / "bestModel_3_30_30.txt")],
                                      check=True, capture_output=True).stdout)
    conf = tmp_path / "boot.conf"
    conf.write_text("Model_Type\t2\nSampler_Seed\t5\n")
    boot = tmp_path / "boot"
    boot.mkdir()
    subprocess.run([str(korvane_exe), "2", "1", "5", str(fitted), str(conf), str(boot)], check=True,
                   capture_output=True)
    table = subprocess.run([str(summary), "bootstrap", "--fitted", str(fitted),
                            str(boot / "estimates")], check=True, capture_output=True, text=True)
    assert fit.bootstrap(5, seed=5).text == table.stdout
    # Every drawn tie of sample s, in the order mode 2 wrote it.
    for sample in fit.simulate(5, seed=5):
        lines = (boot / "samples" / f"Y_{sample.attrs['sample']}.txt").read_text().splitlines()
        assert lines[0] == "18"
        drawn = [f"{a}\t{b}\t{s}" for a, b, s in zip(sample["sender"], sample["receiver"],
                                                      sample["sign"])]
        assert drawn == lines[1:], f"sample {sample.attrs['sample']}"
    gof = subprocess.run([str(summary), "gof", str(root / "examples" / "sampson-monastery.txt"),
                          str(boot / "samples")], capture_output=True, text=True)
    assert gof.returncode == 0, gof.stderr
    assert fit.gof(5, seed=5).attrs["text"] == gof.stdout


def test_bootstrap_refuses_no_sample(monastery):
    fit = korvane.fit(monastery, 2, n_starts=2)
    with pytest.raises(ValueError, match="sample"):
        fit.bootstrap(0)


@pytest.mark.parametrize("mode, k, runs", [(0, 2, (1, 5)), (1, 3, (3, 7))])
def test_per_vertex_fit_is_mode_zero_or_one(korvane_exe, root, monastery, tmp_path, mode, k, runs):
    fit = korvane.fit(monastery, k, mode=mode, runs=runs)
    conf = tmp_path / "net.conf"
    conf.write_text(f"Model_Type\t1\nData_File\t{root / 'examples' / 'sampson-monastery.txt'}\n"
                    "Data_Format\t0\nDelim\t1\n")
    out = tmp_path / "out"
    out.mkdir()
    subprocess.run([str(korvane_exe), str(mode), str(conf), str(out), str(k), str(runs[0]),
                    str(runs[1])], check=True, capture_output=True)
    assert (out / f"bestICL_{k}_30_30.txt").read_text() == f"{fit.bound:.10g}"
    model = (out / f"bestModel_{k}_30_30.txt").read_text().splitlines()
    rows = model[model.index("tau:") + 1:][:18]
    assert rows == ["\t".join(f"{p:.10f}" for p in fit.tau[v]) for v in range(18)]

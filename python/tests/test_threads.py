"""Runs in threads go side by side and give what they give alone."""

import threading
import time

import numpy as np

import welltest


def stepping_span(model, spans, results, key):
    """Runs the model, noting when its time steps were seen under way."""
    seen = []
    results[key] = welltest.run(model, progress=lambda done, total: seen.append((time.monotonic(), done, total)))
    under_way = [t for t, done, total in seen if 0 < done < total]
    spans[key] = (under_way[0], under_way[-1])


def test_two_runs_in_threads_overlap_and_equal_their_lone_runs(small_model):
    # Many short steps, so that stepping lasts well beyond the other run's
    # meshing (meshing is one at a time in a process): about 860 steps take
    # 1.7 s against 0.95 s of meshing.
    small_model["schedule"]["stepsPerDecade"] = 100
    other = welltest.Model({**small_model, "wells": [{**small_model["wells"][0], "skin": 6, "storage": 0.02}]})
    models = {"a": welltest.Model(small_model), "b": other}
    alone = {key: welltest.run(model) for key, model in models.items()}

    spans, results = {}, {}
    threads = [threading.Thread(target=stepping_span, args=(model, spans, results, key))
               for key, model in models.items()]
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    for key in models:
        np.testing.assert_array_equal(results[key].times, alone[key].times)
        np.testing.assert_array_equal(results[key].pressures, alone[key].pressures)
        for p, data in alone[key].loglog["P1"].items():
            np.testing.assert_array_equal(results[key].loglog["P1"][p].derivative, data.derivative)
    assert not np.array_equal(results["a"].pressures, results["b"].pressures)
    assert results["a"].block_set != results["b"].block_set
    # Both were stepping at once: each began before the other ended.
    assert max(start for start, _ in spans.values()) < min(end for _, end in spans.values())

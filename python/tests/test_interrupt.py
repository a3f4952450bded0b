"""A run stopped by Ctrl-C or by its own progress callback ends cleanly."""

import os
import signal
import threading
import time

import pytest

import welltest
from conftest import own_blocks


@pytest.fixture
def interruptible():
    # Python ignores SIGINT when its parent did (a background job): make
    # sure it raises KeyboardInterrupt here.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, previous)


def test_sigint_mid_run_raises_keyboard_interrupt_and_leaves_no_block(small_model, interruptible):
    long_model = {**small_model, "schedule": {"stepsPerDecade": 30}}
    seen = []
    blocks_while_running = []

    def progress(done, total):
        seen.append((done, total))
        if done >= 3 and not blocks_while_running:
            blocks_while_running.extend(own_blocks())
            # Delivered from another thread, as a terminal's Ctrl-C may be.
            threading.Thread(target=lambda: (time.sleep(0.02), os.kill(os.getpid(), signal.SIGINT))).start()

    with pytest.raises(KeyboardInterrupt):
        welltest.run(long_model, progress=progress)
    assert blocks_while_running, "the run's blocks were never seen"
    done, total = seen[-1]
    assert done < total / 2  # stopped soon after the signal
    assert own_blocks() == []
    # The process goes on running models.
    result = welltest.run(small_model)
    # Every step computed; the ones before the first reported time are not reported.
    assert result.report["steps_computed"] == result.report["time_node_count"] - 1
    assert 1 < len(result.times) <= result.report["time_node_count"]

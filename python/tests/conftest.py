import os
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def root():
    return ROOT


@pytest.fixture(scope="session")
def korvane_exe():
    """The korvane program of the same build (KORVANE_EXE, else build/korvane)."""
    exe = pathlib.Path(os.environ.get("KORVANE_EXE", ROOT / "build" / "korvane"))
    if not exe.exists():
        pytest.skip(f"no korvane program at {exe}: build it or set KORVANE_EXE")
    return exe


@pytest.fixture(scope="session")
def monastery(root):
    """The monastery's ties (sender, receiver, sign), as its network file has them."""
    import numpy as np
    return np.loadtxt(root / "examples" / "sampson-monastery.txt", skiprows=1, dtype=np.int64)

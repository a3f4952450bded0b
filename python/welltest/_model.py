"""Models: built from a dict, a JSON text or a model file, and validated by
the program's own reader."""

import json
import math
import numbers
import os
from collections.abc import Mapping

from . import _welltest
from ._errors import ModelError


def _plain(value, path):
    """The JSON value of a Python value, numpy arrays and scalars included;
    a value JSON cannot hold is refused naming its path."""
    if hasattr(value, "tolist") and not isinstance(value, (str, bytes)):
        value = value.tolist()  # numpy arrays and scalars
    if value is None or isinstance(value, (bool, str, int)):
        return value
    if isinstance(value, numbers.Real):
        value = float(value)
        if not math.isfinite(value):
            raise ModelError(path, f"must be a finite number (got {value})")
        return value
    if isinstance(value, Mapping):
        out = {}
        for key, item in value.items():
            if not isinstance(key, str):
                raise ModelError(path, f"field names must be strings (got {key!r})")
            out[key] = _plain(item, f"{path}.{key}" if path else key)
        return out
    if isinstance(value, (list, tuple)):
        return [_plain(item, f"{path}[{i}]") for i, item in enumerate(value)]
    raise ModelError(path, f"cannot be given as {type(value).__name__} (JSON values only)")


def json_text(value, path=""):
    """JSON text of a dict of model fields, for the program's reader."""
    return json.dumps(_plain(value, path))


class Model:
    """A reservoir model, as a model file describes it (see
    docs/model-file.md): validated on construction with the program's
    messages, ModelError naming the field.

    ``Model(d)`` takes a dict in the model file's layout; ``Model(path)`` a
    model file; ``Model.from_json(text)`` JSON text.
    """

    __slots__ = ("_native", "_text")

    def __init__(self, source):
        if isinstance(source, Model):
            text = source._text
        elif isinstance(source, Mapping):
            text = json_text(source)
        elif isinstance(source, (str, os.PathLike)):
            os.stat(source)  # FileNotFoundError, PermissionError, as open() raises them
            text = _welltest.read_model_file(os.fspath(source))
        else:
            raise TypeError(f"Model() takes a dict, a model file's path or a Model, not {type(source).__name__}")
        self._native = _welltest.NativeModel.parse(text)
        self._text = text

    @classmethod
    def from_json(cls, text):
        """The model of a JSON text."""
        model = cls.__new__(cls)
        model._native = _welltest.NativeModel.parse(text)
        model._text = text
        return model

    def to_dict(self):
        """The model as understood, every default filled in, in the model
        file's layout: edit it and build a new Model from it."""
        understood = json.loads(self._native.to_json())
        # A mesh size of 0 stands for "chosen from the model", which a model
        # says by leaving the size out.
        mesh = understood.get("mesh", {})
        for key in ("farSize", "wellSize", "fractureSize"):
            if mesh.get(key) == 0:
                del mesh[key]
        return understood

    @property
    def description(self):
        return self._native.description

    @property
    def well_names(self):
        return tuple(self._native.well_names)

    @property
    def gas(self):
        """Whether the fluid is a gas."""
        return self._native.gas

    def __reduce__(self):  # for process pools: the model's own text
        return (Model.from_json, (self._text,))

    def __repr__(self):
        fluid = "gas" if self.gas else "liquid"
        text = f"<welltest.Model {fluid}, wells {', '.join(self.well_names)}"
        return text + (f": {self.description!r}>" if self.description else ">")


def as_model(model):
    """A Model of a Model, a dict or a model file's path."""
    return model if isinstance(model, Model) else Model(model)

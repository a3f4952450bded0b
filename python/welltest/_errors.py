"""The module's exceptions."""


class ModelError(ValueError):
    """An invalid model or argument, with the program's message.

    ``path`` names the field in the model's JSON layout, such as
    ``"wells[1].flowPeriods[0].rate"`` (empty for the model as a whole), or
    the argument at fault (``"rates"``); ``problem`` says what is wrong.
    ``str(error)`` is ``"path: problem"``, as the program prints it.
    """

    def __init__(self, path, problem):
        super().__init__(f"{path}: {problem}" if path else problem)
        self.path = path
        self.problem = problem

    def __reduce__(self):  # a process pool sends it back whole
        return (type(self), (self.path, self.problem))


class DataError(ModelError):
    """A measured-data file or argument the program refuses, with its
    message. ``file`` and ``line`` say where in which file (``line`` None
    when the problem is the file's as a whole; both None for an argument,
    which ``path`` names then)."""

    def __init__(self, path, problem, file=None, line=None):
        super().__init__(path, problem)
        self.file = file
        self.line = line

    def __reduce__(self):
        return (type(self), (self.path, self.problem, self.file, self.line))

"""Errors that the generator reports about a module: file, line and what is wrong."""


class ModuleError(Exception):
    def __init__(self, file, line, message):
        super().__init__(f"{file}:{line}: error: {message}")
        self.file = file
        self.line = line
        self.message = message


def fail(loc, message):
    raise ModuleError(loc.file, loc.line, message)

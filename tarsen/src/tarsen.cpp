// Production translation unit.

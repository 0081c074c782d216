// Replaced as soon as the controls land here.

// The skin controls live here.

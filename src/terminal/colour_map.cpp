namespace dacfg {}

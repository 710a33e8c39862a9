namespace retrodisk {}
